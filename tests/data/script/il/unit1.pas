var UnitVar: Integer;

procedure UnitProc;
begin
  UnitVar := 2;
end;

begin
  UnitVar := 1;
end.
