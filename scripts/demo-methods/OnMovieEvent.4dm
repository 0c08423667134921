// The demo movie area's event method: $1 is the area, $2 its movie, $3 the event code. It prints what
// it gets and answers 0, so the controller goes on as usual.
$text:="event "+String($3)
If ($3=1)
    $text:=$text+": mouse down at "+String(gKVEventWhereH)+","+String(gKVEventWhereV)
End if
If ($3=8)
    $text:=$text+": click in the movie at "+String(gKVEventWhereH)+","+String(gKVEventWhereV)
End if
If ($3=3)
    $text:=$text+": play at rate "+String(gKVRate)
End if
If ($3=4)
    $text:=$text+": go to time "+String(gKVTime)
End if
ALERT($text)
$0:=0
