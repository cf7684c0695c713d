#!/usr/bin/env bash
# Every name the libraries define lives in namespace vekora. Lists the external symbols each library of
# the build defines and refuses any other than: names in vekora::, main, instantiations of Qt and
# standard templates (and the inline Qt code they pull in), the compiler's own helper symbols, and the
# functions Qt's resource compiler generates for a library's resources.
# Usage: scripts/check-symbols.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR}
bad=0
for lib in $(find "$build" -name 'libvek*.a' -not -path '*/tests/*' | sort); do
  out=$(nm -C --defined-only --extern-only "$lib" 2>/dev/null |
    awk 'NF >= 3 && $1 != "" {
           kind = $2; $1 = ""; $2 = ""; name = substr($0, 3)
           sub(/^(typeinfo name for |typeinfo for |vtable for |VTT for |construction vtable for |guard variable for |non-virtual thunk to |virtual thunk to |covariant return thunk to |transaction clone for )+/, "", name)
           if (name ~ /^(main|DW\.ref\.|__odr_asan|__asan|__ubsan|qInitResources_|qCleanupResources_)/) next
           # the type of a function or of a pointer to one, over types of the libraries
           if (name ~ /^[a-z ]+ ?(\(\*?\))?\(.*vekora::/) next
           if (name ~ /^((const |unsigned |signed |long |short |volatile )*[A-Za-z_:]+(<.*>)?[ *&]* )?(vekora|std|__gnu_cxx)::/) next
           if (kind ~ /^[WVuw]$/ && name ~ /^((const |unsigned |signed |long |short |volatile )*[A-Za-z_:]+(<.*>)?[ *&]* )?(Q|q)[A-Za-z0-9_]*(::|<|\(|$)/) next
           if (kind ~ /^[WVuw]$/ && name ~ /^((const |unsigned |signed |long |short |volatile )*[A-Za-z_:]+(<.*>)?[ *&]* )?operator[^(]*(<.*)?\(.*(Q[A-Z][A-Za-z]*|std::)/) next
           print "  " name
         }' | sort -u)
  if [[ -n $out ]]; then
    echo "$lib defines names outside namespace vekora:"
    echo "$out"
    bad=1
  fi
done
exit $bad
