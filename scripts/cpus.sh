#!/usr/bin/env bash
# Prints how many processors this machine lets us use: nproc, lowered to the container's CPU quota
# when it has one (a 2-CPU quota on a 64-core host must not start 64 test processes at once).
set -euo pipefail
count=$(nproc)
quota=""
if [ -r /sys/fs/cgroup/cpu.max ]; then                      # cgroup v2: "max 100000" or "200000 100000"
  read -r limit period < /sys/fs/cgroup/cpu.max
  [ "$limit" != "max" ] && quota=$(( (limit + period - 1) / period ))
elif [ -r /sys/fs/cgroup/cpu/cpu.cfs_quota_us ]; then       # cgroup v1
  limit=$(cat /sys/fs/cgroup/cpu/cpu.cfs_quota_us)
  period=$(cat /sys/fs/cgroup/cpu/cpu.cfs_period_us)
  [ "$limit" -gt 0 ] && quota=$(( (limit + period - 1) / period ))
fi
if [ -n "$quota" ] && [ "$quota" -ge 1 ] && [ "$quota" -lt "$count" ]; then count=$quota; fi
echo "$count"
