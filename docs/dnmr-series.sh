#!/bin/sh
# The pictures of a temperature series: docs/dnmr-series.png (the spectra,
# stacked from the coldest up, with the global fit over each) and
# docs/eyring.png (ln(k/T) against 1/T). The spectra are duolex's own: an
# AB pair 20 Hz apart (J = 4 Hz) exchanging its sites at 270, 290, 303, 320
# and 345 K with DH = 60 kJ/mol and DS = -15 J/(mol K), the mean life RT =
# 1/k, and Gaussian noise of 1 % of the series' largest value from a fixed
# seed; the fit starts from DH = 45, DS = 0.
#   ./docs/dnmr-series.sh            (after a build; CWNMR=path to use another cwnmr)
set -eu
cd "$(dirname "$0")/.."
cwnmr=${CWNMR:-./build/tools/cwnmr}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pair="WO=0 DELTA=20 AJB=4 FMIN=-30 FMAX=30 FINC=0.05"
for kelvin in 270 290 303 320 345; do
  rt=$(awk -v T="$kelvin" 'BEGIN { kB = 1.380649e-23; h = 6.62607015e-34; R = kB * 6.02214076e23
                                   printf "%.12g", 1 / (kB * T / h * exp(-15 / R) * exp(-60000 / (R * T))) }')
  "$cwnmr" duolex $pair RT="$rt" --csv "$work/clean$kelvin.csv" 2>/dev/null
  echo "ab $kelvin K.csv $kelvin" >> "$work/series.txt"
done
largest=$(cat "$work"/clean*.csv | awk -F, '{ v = $2 < 0 ? -$2 : $2; if (v > m) m = v } END { printf "%.17g", m }')
seed=20261217
for kelvin in 270 290 303 320 345; do
  awk -F, -v s="$largest" -v seed="$seed" 'BEGIN { srand(seed); OFS = "," }
      { u = rand(); if (u < 1e-12) u = 1e-12
        $2 = sprintf("%.17g", $2 + 0.01 * s * sqrt(-2 * log(u)) * cos(6.283185307179586 * rand())); print }' \
      "$work/clean$kelvin.csv" > "$work/ab $kelvin K.csv"
  seed=$((seed + 1))
done
# The captions of the pictures, in a parameter file.
"$cwnmr" duolex --csv /dev/null --save-params "$work/captions.par" 2>/dev/null
sed -i -e 's/^XLABEL = .*/XLABEL = Frequency (Hz)/' -e 's/^YLABEL = .*/YLABEL = Intensity/' "$work/captions.par"
"$cwnmr" fit duolex --params "$work/captions.par" --series "$work/series.txt" --eyring RT $pair DH=45 DS=0 \
    --plot docs/eyring.png --plot-spectra docs/dnmr-series.png
