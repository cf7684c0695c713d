var
  L: TStringList;
  M: TMemoryStream;
  Idx, Written, Got: Integer;
  Found: Boolean;
  sorted, buf, back, cls, listres: String;
  Lst: TList;
  A, B: TObject;
begin
  L := TStringList.Create;
  L.Add('pear');
  L.Add('apple');
  L.Add('fig');
  L.Sort;
  L.Sorted := True;
  sorted := L.CommaText;
  Found := L.Find('banana', Idx);
  cls := L.ClassName;

  M := TMemoryStream.Create;
  Written := M.Write('h' + Chr(233) + 'llo', 3);
  M.Position := 0;
  Got := M.Read(buf, 100);
  M.Position := 0;
  L.Text := 'one' + #13#10 + 'two';
  L.SaveToStream(M);
  M.Position := 0;
  L.Clear;
  L.LoadFromStream(M);
  back := L[1] + '/' + IntToStr(L.Count);

  Lst := TList.Create;
  A := TObject.Create;
  B := TObject.Create;
  listres := IntToStr(Lst.Add(A)) + IntToStr(Lst.Add(B)) + IntToStr(Lst.Remove(A)) + IntToStr(Lst.Remove(A));
  Lst.Free;
  A.Free;
  B.Free;
  L.Free;
  M.Free;
end.
