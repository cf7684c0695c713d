{ 1,000,000 rounds of integer arithmetic and a one-character concatenation. }
var i, total: Integer;
    s: String;
begin
  total := 0;
  s := '';
  for i := 1 to 1000000 do
  begin
    total := total + i * 3 mod 7;
    s := s + 'x';
  end;
end.
