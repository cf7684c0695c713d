Imports "features_unit.vb"

Dim fact, total, down, w, r, sq, dp, tr, i As Integer
Dim kind, msg, ch, built As String
Dim a[5] As Integer

Function Factorial(n As Integer) As Integer
  If n <= 1 Then
    Return 1
  End If
  Return n * Factorial(n - 1)
End Function

Function Classify(n As Integer) As String
  Select Case n
    Case 1:
      Return "one"
    Case 2, 3:
      Return "few"
    Case Else:
      Return "many"
  End Select
End Function

Function AddTo(x As Integer, y As Integer = 10) As Integer
  Return x + y
End Function

fact = Factorial(10)
total = 0
For i = 1 To 10
  total = total + i
Next
down = 0
For i = 10 To 8 Step -1
  down = down + i
Next
w = 0
While w < 7
  w = w + 1
Wend
r = 0
Do
  r = r + 2
Loop Until r >= 9
kind = Classify(1) & "," & Classify(3) & "," & Classify(9)
Try
  RaiseException("boom")
Catch
  msg = ExceptionMessage
End Try
For i = 0 To 4
  a[i] = i * i
Next
sq = 0
For i = 0 To 4
  sq = sq + a[i]
Next
built = "hello"
ch = built[2] & built[5]
dp = AddTo(5) + AddTo(1, 2)
tr = Triple(7) + UnitBase
