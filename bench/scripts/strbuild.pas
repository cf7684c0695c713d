{ A text built of the numbers 1 to 1,000,000 written one after another (5,888,896 characters). }
var i: Integer;
    s: String;
begin
  s := '';
  for i := 1 to 1000000 do
    s := s + IntToStr(i);
end.
