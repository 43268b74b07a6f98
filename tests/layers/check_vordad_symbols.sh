#!/usr/bin/env bash
# Fails when vordad carries any symbol of the driver: it links the shared
# codec (base/, wire/) and nothing above it. The names are those of the
# driver's transport, its handles and records, and its platform stand-ins.
#   check_vordad_symbols.sh VORDAD
set -euo pipefail
vordad=${1:?usage: check_vordad_symbols.sh VORDAD}
client='vordo::(ClibConnection|TlsLink|ServerList|ShowMessageBox|MapOutcome|Exchange|SendRequest|ReceiveReply|Connection|Statement|Environment|HandleObject|HandleTable|ErrorData|TypedValue|CallGuard)\b'
hits=$(nm -C "$vordad" | grep -E "$client" || true)
if [ -n "$hits" ]; then
  echo "vordad carries $(echo "$hits" | wc -l) symbols of the driver:"
  echo "$hits" | head -n 20
  exit 1
fi
echo "vordad carries no symbol of the driver"
