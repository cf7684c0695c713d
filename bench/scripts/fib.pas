{ fib(30) by plain recursion: 2,692,537 calls. }
var r: Integer;
function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n
  else Result := Fib(n - 1) + Fib(n - 2);
end;
begin
  r := Fib(30);
end.
