// The demo movie area's event method: $1 is the area, $2 its movie, $3 the event code. It prints what
// it gets and answers 0, so the controller goes on as usual.
$code:=$3
ALERT("event "+String($code)+": what "+String(gKVEventWhat)+", rate "+String(gKVRate)+", time "+String(gKVTime))
$0:=0
