var UnitVar;
function UnitProc() { UnitVar = 2; }
UnitVar = 1;
