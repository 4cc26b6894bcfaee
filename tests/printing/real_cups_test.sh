#!/usr/bin/env bash
# Prints each label through a CUPS daemon of this test's own, with a PDF
# printer queue (cups-pdf), and checks the PDFs that CUPS makes of them, and
# how the print job is followed in CUPS: done, waiting on a stopped queue,
# failed when cancelled.
#
#   real_cups_test.sh PRINT_DRIVER
#
# The daemon runs from a fresh directory (configuration, spool, state and its
# socket), so the machine's CUPS setup is neither used nor changed; the
# command-line tools reach it through CUPS_SERVER and CUPS_SERVERROOT. It
# must run as root: cupsd and the cups-pdf back-end need it. Exit status 77
# tells CTest the test was skipped.
set -euo pipefail

driver=$1

if [[ $(id -u) != 0 ]]; then
  echo "SKIPPED: the real CUPS test starts its own cupsd and must run as root"
  exit 77
fi

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

for tool in /usr/sbin/cupsd lpadmin lpstat lp lpoptions cupsdisable cupsenable cancel pdfinfo pdftotext; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
[[ -x /usr/lib/cups/backend/cups-pdf ]] || fail "the cups-pdf back-end is missing (printer-driver-cups-pdf)"

work=$(mktemp -d)
# The filters run as user lp and must reach the spool inside.
chmod 755 "$work"
cupsd_pid=
# cups-pdf writes into $HOME/PDF of the job's user: root here.
outdir="$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
outdir_made=
made=()

cleanup() {
  local status=$?
  if [[ -n $cupsd_pid ]]; then
    kill -TERM "$cupsd_pid" 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "$cupsd_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
  fi
  if ((status != 0)) && [[ -f $work/log/error_log ]]; then
    echo "--- cupsd error_log" >&2
    tail -n 40 "$work/log/error_log" >&2
  fi
  for file in "${made[@]}"; do rm -f "$outdir/$file"; done
  if [[ -n $outdir_made ]]; then rmdir "$outdir" 2>/dev/null || true; fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

mkdir -p "$work/etc/ppd" "$work/spool/tmp" "$work/cache" "$work/state" "$work/log"
cat >"$work/cupsd.conf" <<EOF
LogLevel info
Listen $work/cups.sock
Browsing No
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat >"$work/cups-files.conf" <<EOF
ServerRoot $work/etc
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
Printcap $work/printcap
SystemGroup root
EOF
export CUPS_SERVER=$work/cups.sock CUPS_SERVERROOT=$work/etc
export TZ=Europe/Berlin

/usr/sbin/cupsd -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" >"$work/log/cupsd.out" 2>&1 &
cupsd_pid=$!
for _ in $(seq 100); do
  if lpstat -r 2>/dev/null | grep -q "scheduler is running"; then break; fi
  kill -0 "$cupsd_pid" 2>/dev/null || fail "cupsd ended at start: $(cat "$work/log/cupsd.out")"
  sleep 0.1
done
lpstat -r | grep -q "scheduler is running" || fail "cupsd did not start"
lpadmin -p LabelPDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>"$work/lpadmin.out" ||
  fail "lpadmin: $(cat "$work/lpadmin.out")"

# Every run of this test numbers its jobs from 1 and cups-pdf names files by
# job, so two runs at once would overwrite each other's files: take turns.
if [[ ! -d $outdir ]]; then
  mkdir -m 700 "$outdir"
  outdir_made=1
fi
exec 9<"$outdir"
flock 9

printed=0

# print TEMPLATE PRINTER WIDTH HEIGHT: runs the driver, which ends once CUPS
# has completed the job, and leaves the name of the PDF that CUPS made in $pdf.
print() {
  touch "$work/stamp"
  "$driver" "$@" >"$work/driver.out" 2>&1 || fail "printing $1 failed: $(cat "$work/driver.out")"
  grep -q "INFO: print job done (template=$1 printer=$2 size=$3x$4)" "$work/driver.out" ||
    fail "no done line: $(cat "$work/driver.out")"
  printed=$((printed + 1))
  grep -qF '"state":"done","detail":"","cupsJob":"LabelPDF-' "$work/driver.out" ||
    fail "the job did not end done in CUPS: $(cat "$work/driver.out")"
  find_pdf
}

# find_pdf: waits until CUPS lists $printed completed jobs and leaves the one
# new PDF in $pdf.
find_pdf() {
  # The PDF file appears before the job is complete.
  for _ in $(seq 300); do
    if (($(lpstat -W completed -o LabelPDF | grep -c '^LabelPDF-') >= printed)); then break; fi
    sleep 0.1
  done
  (($(lpstat -W completed -o LabelPDF | grep -c '^LabelPDF-') >= printed)) ||
    fail "job $printed did not complete: $(lpstat -o LabelPDF)"
  # New, or written over a file an earlier run left behind.
  pdf=$(find "$outdir" -maxdepth 1 -type f -newer "$work/stamp" -printf '%f\n')
  [[ -n $pdf && $pdf != *$'\n'* ]] || fail "expected one new PDF in $outdir, found: $pdf"
  made+=("$pdf")
}

# check_pdf ROTATION TEXT...: the page is the label (100 × 160 mm), turned by
# CUPS for a landscape job, and holds every text.
check_pdf() {
  local rotation=$1 info text
  shift
  info=$(pdfinfo "$outdir/$pdf")
  grep -Eq "^Pages: +1$" <<<"$info" || fail "$pdf: not one page: $info"
  grep -Eq "^Page size: +283\.4[0-9]* x 453\.5[0-9]* pts" <<<"$info" || fail "$pdf: not 100 x 160 mm: $info"
  grep -Eq "^Page rot: +$rotation$" <<<"$info" || fail "$pdf: not turned by $rotation: $info"
  text=$(pdftotext -layout "$outdir/$pdf" -)
  for wanted in "$@"; do
    grep -qF -- "$wanted" <<<"$text" || fail "$pdf lacks \"$wanted\":"$'\n'"$text"
  done
  echo "ok: $pdf"
}

print analyze_label LabelPDF 100 160
check_pdf 0 "32 / 0" "MOD" "33 m" "Datum" "16.12.2026" "Hans Straße" "32.4%" "232 bar" "1013.2 hPa" \
  "21.5 °C" "Tauchbasis Müller"

print tank_label_mod LabelPDF 100 160
check_pdf 90 "33 m" "32 / 0" "16.12.2026" "07:05" "Tauchbasis Müller"

# Blanks around the printer name are not part of it.
print tank_label_owner " LabelPDF " 100 160
check_pdf 90 "Jürgen Müller"

# A printer CUPS does not know: the job fails in the log with lpoptions' own words.
if "$driver" analyze_label NoSuchPrinter 100 160 >"$work/driver.out" 2>&1; then
  fail "printing to a missing printer succeeded"
fi
grep -q "ERROR: print job failed (template=analyze_label printer=NoSuchPrinter size=100x160): printing failed: lpoptions command failed: exit status 1 (output: .\+" "$work/driver.out" ||
  fail "unexpected failure: $(cat "$work/driver.out")"
echo "ok: missing printer reported"

# start_driver TEMPLATE: prints to LabelPDF in the background; the job's states
# go to $work/driver.out.
start_driver() {
  touch "$work/stamp"
  "$driver" "$1" LabelPDF 100 160 >"$work/driver.out" 2>&1 &
  driver_pid=$!
}

# wait_for_state TEXT: until the driver has written a state line holding TEXT.
wait_for_state() {
  for _ in $(seq 300); do
    if grep -qF -- "$1" "$work/driver.out"; then return 0; fi
    sleep 0.1
  done
  fail "no state $1: $(cat "$work/driver.out"; lpstat -l -p LabelPDF -o LabelPDF)"
}

# A stopped queue holds the job: it waits with the printer's reason, and is
# done once the queue runs again.
cupsdisable -r "Out of labels" LabelPDF
start_driver tank_label_owner
wait_for_state '"state":"sent","detail":"","cupsJob":"LabelPDF-'
wait_for_state '"state":"waiting","detail":"Out of labels","cupsJob":"LabelPDF-'
cupsenable LabelPDF
wait "$driver_pid" || fail "the held job did not end done: $(cat "$work/driver.out")"
wait_for_state '"state":"done","detail":"","cupsJob":"LabelPDF-'
printed=$((printed + 1))
find_pdf
check_pdf 90 "Jürgen Müller"
echo "ok: a stopped queue's job waited, then printed"

# A job cancelled in CUPS fails with CUPS's reason.
cupsdisable LabelPDF
start_driver tank_label_mod
wait_for_state '"state":"waiting"'
cups_job=$(grep -o '"cupsJob":"LabelPDF-[0-9]*"' "$work/driver.out" | head -n 1 | cut -d'"' -f4)
cancel "$cups_job"
if wait "$driver_pid"; then fail "the cancelled job ended well: $(cat "$work/driver.out")"; fi
wait_for_state '"state":"failed","detail":"job-canceled'
grep -qF '"cupsJob":"'"$cups_job"'","created"' "$work/driver.out" || fail "not the cancelled job: $(cat "$work/driver.out")"
cupsenable LabelPDF
echo "ok: a cancelled job failed"
