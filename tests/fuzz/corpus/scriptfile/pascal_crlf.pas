var
  Total: Integer;
begin
  Total := 0;
  ShowMessage('Sum: ' + IntToStr(Total));
end.
