uses 'features_unit.pas';

var
  fact, total, down, w, r, sq, dp, tr, i: Integer;
  kind, msg, ch, built: String;
  a: array[0..4] of Integer;

function Factorial(n: Integer): Integer;
begin
  if n <= 1 then
    Result := 1
  else
    Result := n * Factorial(n - 1);
end;

function Classify(n: Integer): String;
begin
  case n of
    1: Result := 'one';
    2, 3: Result := 'few';
  else
    Result := 'many';
  end;
end;

function AddTo(x: Integer; y: Integer = 10): Integer;
begin
  Result := x + y;
end;

begin
  fact := Factorial(10);
  total := 0;
  for i := 1 to 10 do
    total := total + i;
  down := 0;
  for i := 10 downto 8 do
    down := down + i;
  w := 0;
  while w < 7 do
    w := w + 1;
  r := 0;
  repeat
    r := r + 2;
  until r >= 9;
  kind := Classify(1) + ',' + Classify(3) + ',' + Classify(9);
  try
    RaiseException('boom');
  except
    msg := ExceptionMessage;
  end;
  for i := 0 to 4 do
    a[i] := i * i;
  sq := 0;
  for i := 0 to 4 do
    sq := sq + a[i];
  built := 'hello';
  ch := built[2] + built[5];
  dp := AddTo(5) + AddTo(1, 2);
  tr := Triple(7) + UnitBase;
end.
