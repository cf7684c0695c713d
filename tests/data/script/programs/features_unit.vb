Dim UnitBase As Integer

Function Triple(x As Integer) As Integer
  Return x * 3
End Function

UnitBase = 100
