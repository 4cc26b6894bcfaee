// The fill book's export: the period, search and cylinder serial it asks for, and the
// address of the file, a CSV table or the log as paper (PDF).

const PATHS = { csv: '/api/measurements/export', pdf: '/api/measurements/report' }

function isoDay(date) {
  const pad = (n) => String(n).padStart(2, '0')
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`
}

export function useExport() {
  // The first day of this month to today, in the browser's local time.
  function defaultRange(now = new Date()) {
    return { from: isoDay(new Date(now.getFullYear(), now.getMonth(), 1)), to: isoDay(now) }
  }

  // Days as "YYYY-MM-DD" compare like text; a blank end leaves that side open.
  function isValidRange(from, to) {
    return !from || !to || from <= to
  }

  function exportUrl({ from, to, search, serial, format = 'csv' }) {
    const query = new URLSearchParams()
    if (from) query.append('from', from)
    if (to) query.append('to', to)
    if (search) query.append('q', search)
    if (serial) query.append('serial', serial)
    const text = query.toString()
    return text ? `${PATHS[format]}?${text}` : PATHS[format]
  }

  return { defaultRange, isValidRange, exportUrl }
}
