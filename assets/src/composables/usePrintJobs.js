import { onBeforeUnmount, onMounted, reactive } from 'vue'
import { subscribePrintJobs } from '../live/liveClient.js'
import { sendPrintRequest } from './usePrint.js'

// How long a printed job stays in the strip.
export const DONE_SHOWN_MS = 30000
// Events of jobs this page has not (yet) heard of are kept this many deep:
// the event of a new job can come before the answer that names it.
const EARLY_EVENTS_KEPT = 50

// This page's print jobs, newest first, one state shared by the whole page:
// { id, request, state, detail, retryFailed }.
const jobs = reactive([])
const earlyEvents = new Map()
const fadeTimers = new Map()

function apply(job, data) {
  job.state = typeof data.state === 'string' ? data.state : job.state
  job.detail = typeof data.detail === 'string' ? data.detail : ''
  if (job.state === 'done' && !fadeTimers.has(job.id)) {
    fadeTimers.set(
      job.id,
      setTimeout(() => dismiss(job), DONE_SHOWN_MS),
    )
  }
}

function onPrintJob(data) {
  if (typeof data.id !== 'string') return
  const job = jobs.find((entry) => entry.id === data.id)
  if (job) {
    apply(job, data)
    return
  }
  earlyEvents.delete(data.id)
  earlyEvents.set(data.id, data)
  if (earlyEvents.size > EARLY_EVENTS_KEPT) earlyEvents.delete(earlyEvents.keys().next().value)
}

// Shows a job the page has just sent (id from its Location) with the request
// that made it, for "print again".
function track(id, request) {
  if (id === null || id === undefined) return
  jobs.unshift({ id: String(id), request, state: 'queued', detail: '', retryFailed: false })
  const job = jobs[0]
  const early = earlyEvents.get(job.id)
  if (early) {
    earlyEvents.delete(job.id)
    apply(job, early)
  }
}

function dismiss(job) {
  clearTimeout(fadeTimers.get(job.id))
  fadeTimers.delete(job.id)
  const at = jobs.findIndex((entry) => entry.id === job.id)
  if (at >= 0) jobs.splice(at, 1)
}

// Sends the failed job's request again; the new job takes its place.
async function retry(job) {
  job.retryFailed = false
  try {
    const id = await sendPrintRequest(job.request)
    dismiss(job)
    track(id, job.request)
  } catch {
    job.retryFailed = true
  }
}

export function usePrintJobs() {
  return { jobs, track, dismiss, retry }
}

// The strip listens to the live channel while it is on the page.
export function usePrintJobEvents() {
  let unsubscribe = null
  onMounted(() => {
    unsubscribe = subscribePrintJobs(onPrintJob)
  })
  onBeforeUnmount(() => unsubscribe?.())
}
