// Lets the browser fetch a file for saving: the server sends it as an
// attachment, so the page itself stays where it is.
export function startDownload(url) {
  const link = document.createElement('a')
  link.href = url
  link.download = ''
  link.style.display = 'none'
  document.body.appendChild(link)
  link.click()
  link.remove()
}
