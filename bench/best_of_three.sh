# best_of_three LABEL COMMAND...: runs COMMAND three times under /usr/bin/time -v and prints one
# line with $beacons, LABEL, the best wall time and that run's peak resident kilobytes; leaves
# them in $best_wall and $best_rss. Needs $work, a scratch folder. Sourced by the timing scripts.
best_of_three() {
  label=$1
  shift
  best_wall=999999
  best_rss=0
  for run in 1 2 3; do
    /usr/bin/time -v "$@" >/dev/null 2>"$work/time" || { cat "$work/time"; exit 1; }
    wall=$(awk -F': ' '/Elapsed/ { n = split($2, p, ":"); s = 0;
                                    for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/time")
    rss=$(awk -F': ' '/Maximum resident/ { print $2 }' "$work/time")
    if awk "BEGIN { exit !($wall < $best_wall) }"; then best_wall=$wall; best_rss=$rss; fi
  done
  printf '%-10s %-34s wall %6.2f s   peak %8d kB\n' "$beacons" "$label" "$best_wall" "$best_rss"
}
