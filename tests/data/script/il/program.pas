program Demo;
uses 'unit1.pas';
const
  Max = 10;
  Hex = $1F;
var
  i, j: Integer;
  s: String = 'It''s';
  a: array[1..3, 5] of Integer;
  ch: String = #13#$0A'x';

procedure Show(var x: Integer; const y: String; z: Integer);
var t: Integer;
begin
  t := x;
end;

function Twice(v: Integer): Integer;
begin
  Result := v * 2;
end;

begin
  i := -1 + 2 - 3 * 4 / 5 div 6 mod 7 and 8 shl 1 shr 1 or 9 xor 10;
  if (i >= 1) and (i <> 2) or (i <= 3) or not (i > 4) or (i < 5) or (i = 6) then
    Show(i, 'a', 1)
  else
    Exit;
  if i in [1, 3..5] then ;
  if Sender is TObject then Break;
  case i of
    1, 2: j := 1;
    3: begin j := 2 end;
  else
    j := 3;
  end;
  repeat Inc(i) until i > 10;
  while i > 0 do i := i - 1;
  for i := 1 to Max do Continue;
  for j := Max downto 1 do a[1, j] := j;
  try
    Twice(2);
  finally
    i := 0;
  end;
  try
    i := 1.5e3;
  except
    i := 2;
  end;
  with Memo1, Memo1.Font do Text := <Customers."Name">;
  p := @Show;
  s := Memo1.Lines.Text;
end.
