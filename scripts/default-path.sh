# Sourced by the scripts a user runs. Started with no PATH at all (env -i, some cron set-ups),
# bash makes up a search path of its own but exports none: the programs the scripts run then
# find nothing ("CMake Error: Could not find CMAKE_ROOT"). A PATH of the caller's is kept.
case "$(declare -p PATH 2>/dev/null)" in
'declare -x PATH='*) ;;
*) export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ;;
esac
