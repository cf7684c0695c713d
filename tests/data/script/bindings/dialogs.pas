var
  r: Integer;
  v: String;
begin
  r := MessageDlg('Continue?', mtConfirmation, [mbYes, mbNo], 0);
  v := 'kept';
  InputQuery('Name', 'Your name', v);
end.
