Dim UnitVar
Sub UnitProc
  UnitVar = 2
End Sub
UnitVar = 1
