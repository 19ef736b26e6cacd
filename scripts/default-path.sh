# Sourced by the scripts a user runs. Started with no PATH at all (env -i, some cron set-ups),
# bash makes up a search path of its own but exports none: the programs the scripts run then
# find nothing ("CMake Error: Could not find CMAKE_ROOT"). A root shell from a plain su keeps
# the user's PATH, without the sbin folders (runuser, snmpd, sysctl). The caller's folders come
# first; the system's folders it lacks are added after them.
zedi_path=
case "$(declare -p PATH 2>/dev/null)" in
'declare -x PATH='*) zedi_path=$PATH ;;
esac
for zedi_dir in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
  case ":$zedi_path:" in
  *":$zedi_dir:"*) ;;
  *) zedi_path=${zedi_path:+$zedi_path:}$zedi_dir ;;
  esac
done
export PATH=$zedi_path
unset zedi_path zedi_dir
