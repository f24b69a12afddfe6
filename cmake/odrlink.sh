#!/usr/bin/env bash
# The link of the one-definition check (cmake/odrcheck.cmake), given the link command line.
#
# It links as asked, with the build's own archives named once each, in one group at the place
# of the first: their indexes list the symbols of the objects' intermediate code, and an object
# whose machine code lacks one of them (an inline function it did not emit) would be taken again
# from an archive named again, its symbols then defined twice.
#
# Then it links the build's own objects and archives once more, incrementally (-r) and from the
# intermediate code: that link only merges the code, and GCC compares the definitions of each
# named type across the units it reads and stops on two that differ. Nothing is generated, and
# what it writes is removed. The system's objects and libraries (absolute names, -l) are left out
# of it: they carry no intermediate code, and an object without it would make the link an
# ordinary one. So are the options of a whole program or library, which it refuses.
set -u
link=()   # the link as asked, the archives grouped
check=()  # the incremental link
archives=()
declare -A named
out=
take_out=0
for arg in "$@"; do
  if ((take_out)); then
    out=$arg
    link+=("$arg")
    check+=("$arg.odr-check.o")
    take_out=0
    continue
  fi
  case $arg in
    -o)
      take_out=1
      link+=(-o)
      check+=(-o)
      ;;
    /* | -l* | -Wl,* | -shared | -pie | -no-pie | -rdynamic | -fno-lto)
      [[ $arg == /* && ! $arg =~ \.(o|a|so)(\.[0-9.]*)?$ ]] && check+=("$arg")  # the compiler
      link+=("$arg")
      ;;
    *.a)
      if ((${#archives[@]} == 0)); then link+=(@archives@); fi
      if [[ -z ${named[$arg]:-} ]]; then
        named[$arg]=1
        archives+=("$arg")
      fi
      ;;
    *)
      link+=("$arg")
      check+=("$arg")
      ;;
  esac
done
[[ -n $out ]] || { echo "odrlink.sh: no output (-o) in the link: $*" >&2; exit 1; }
group=()
if ((${#archives[@]})); then group=(-Wl,--start-group "${archives[@]}" -Wl,--end-group); fi
asked=()
for arg in "${link[@]}"; do
  if [[ $arg == @archives@ ]]; then asked+=("${group[@]}"); else asked+=("$arg"); fi
done
"${asked[@]}" || exit
rc=0
"${check[@]}" "${group[@]}" -r -flto -Werror=odr -Werror=lto-type-mismatch || rc=$?
rm -f "$out.odr-check.o"
if ((rc != 0)); then
  rm -f "$out"  # the program is not made: the check failed
  echo "odrlink.sh: the one-definition check of $out failed (above)" >&2
fi
exit $rc
