var
  UnitBase: Integer;

function Triple(x: Integer): Integer;
begin
  Result := x * 3;
end;

begin
  UnitBase := 100;
end.
