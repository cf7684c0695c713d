Imports "unit1.vb"
Dim i, j As Integer, a[3] As Integer, s = "It""s"
Dim d As Decimal
Sub Show(ByRef x, ByVal y As String)
  x = 1
End Sub
Function Twice(v) As Integer
  Return v * 2
End Function
i = -1 + 2 - 3 * 4 / 5 \ 6 Mod 7 And 8 & "x" Or 9 Xor 10
If (i >= 1) And (i <> 2) Or (i <= 3) Or Not (i > 4) Or (i < 5) Or (i = 6) Then Show(i, "a")
If i = 1 Then
  j = 1
ElseIf i = 2 Then
  j = 2
Else
  j = 3
End If
If i In [1, 3..5] Then j = 4
If Sender Is TObject Then Exit
Select Case i
  Case 1, 2:
    j = 1
  Case Else:
    j = 3
End Select
Do
  i += 1
Loop Until i > 10
Do
  i -= 1
Loop While i > 0
While i > 0
  i = i - 1
Wend
For i = 1 To 10 Step 2
  Continue
Next
Try
  Twice(0x1F)
Finally
  i = 0
End Try
Try
  i = 1
Catch
  i = 2
End Try
With Memo1
  Text = <Customers."Name">
End With
o = New TObject()
p = AddressOf Show
Set q = o
Delete o
i *= 2 : i /= 2 : i++ : i--
' a comment line
rem another one
x = _
  1
Break
