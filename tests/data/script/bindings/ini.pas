var
  Ini, Ini2: TMemIniFile;
  L, R: TStringList;
  M: TMemoryStream;
  keys, stale, back, vals, streamed, absent: String;
begin
  Ini := TMemIniFile.Create('/nonexistent/vekora-test.ini');
  L := TStringList.Create;
  R := TStringList.Create;
  L.CommaText := 'a,b,c,d,e';
  Ini.WriteTStrings('S', L);
  L.CommaText := 'a,b=c,d';
  Ini.WriteTStrings('Old', L);
  Ini.WriteString('Old', 'Items4', 'old4');
  Ini.WriteTStrings('Old', L, False);
  stale := Ini.ReadString('Old', 'Items4', '');
  Ini.WriteTStrings('S', L);
  Ini.ReadSection('S', R);
  keys := R.CommaText;
  Ini.ReadTStrings('S', R);
  back := R.CommaText;

  Ini.WriteString('V', 'a', '1');
  Ini.WriteString('V', 'b', '2');
  Ini.ReadSectionValuesEx('V', R);
  vals := R.CommaText;

  M := TMemoryStream.Create;
  Ini.SaveIniFileToStream(M);
  M.Position := 0;
  Ini2 := TMemIniFile.Create('/nonexistent/vekora-copy.ini');
  Ini2.LoadIniFileFromStream(M);
  streamed := Ini2.ReadString('S', 'Count', '') + '|' + Ini2.ReadString('S', 'Items1', '');

  R.Text := 'keep';
  Ini.ReadTStrings('NoSuch', R, False);
  absent := R.Text;
  absent := Trim(absent);
  Ini2.Free;
  Ini.Free;
  L.Free;
  R.Free;
  M.Free;
end.
