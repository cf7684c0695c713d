// A form with controls, as a script author builds one without showing it modally. Every result goes
// into Log. The test puts the path of a TrueType font in place of @FONTFILE@.
var
  Log, FontFile: String;
  Allow: Boolean;
  F: TForm;
  P: TPanel;
  Lb, Twin: TLabel;
  B: TButton;
  M: TMemo;
  L: TListBox;
  K: TComboBox;
  Black, Sel: TListBoxItem;
  Bmp: TBitmap;
  R, Narrow: TtlRectF;
  St: TMemoryStream;
  Info: TLineMetricInfo;
  Dup: TPanel;
  Found: TList;

procedure Add(S: String);
begin
  Log := Log + S + ';';
end;

procedure FormShow(Sender: TObject);
begin
  Add('show');
end;

procedure FormHide(Sender: TObject);
begin
  Add('hide');
end;

procedure FormQuery(Sender: TObject; var CanClose: Boolean);
begin
  Add('query');
  CanClose := Allow;
end;

begin
  FontFile := '@FONTFILE@';
  F := TForm.CreateNew(nil);
  F.OnShow := 'FormShow';
  F.OnHide := 'FormHide';
  F.OnCloseQuery := 'FormQuery';
  if F.CloseQuery then Add('may close') else Add('stays');
  Allow := True;
  if F.CloseQuery then Add('may close') else Add('stays');

  F.ClientWidth := 300;
  F.ClientHeight := 200;
  F.WindowState := wsMaximized;
  F.FormStyle := fsStayOnTop;
  F.BorderIcons := biSystemMenu + biMinimize;
  F.Position := poScreenCenter;
  Add(IntToStr(F.ClientWidth) + 'x' + IntToStr(F.ClientHeight) + ' ' + IntToStr(F.WindowState) + ' ' +
      IntToStr(F.FormStyle) + ' ' + IntToStr(F.BorderIcons) + ' ' + IntToStr(F.Position));
  F.WindowState := wsNormal;

  P := TPanel.Create(F);
  P.Parent := F;
  P.Height := 40;
  P.Align := alTop;
  Lb := TLabel.Create(F);
  Lb.Parent := F;
  Lb.Text := 'Label';
  Lb.Align := alClient;
  Lb.Font.Family := 'Courier New';
  Lb.Font.Size := 20;
  Lb.Opacity := 0.5;
  Lb.Cursor := crHandPoint;
  B := TButton.Create(F);
  B.Parent := P;
  B.SetBounds(5, 5, 80, 25);
  B.Text := 'OK';
  B.ModalResult := mrOk;
  B.Default := True;
  B.Cancel := True;
  F.Show;
  F.Show;
  Add(IntToStr(Round(P.Width)) + ' ' + IntToStr(Round(Lb.Top)) + ' ' + IntToStr(Round(Lb.Height)));
  Add(Lb.Font.Family + ' ' + IntToStr(Round(Lb.Font.Size)) + ' ' + FloatToStr(Lb.Opacity) + ' ' +
      IntToStr(Lb.Cursor));
  if B.Default and B.Cancel then Add(IntToStr(B.ModalResult) + ' default cancel');

  M := TMemo.Create(F);
  M.Lines.Add('one');
  M.Lines.Add('two');
  M.Lines.Insert(1, 'between');
  Add(IntToStr(M.Lines.Count) + ' ' + M.Lines[1] + ' ' + IntToStr(Length(M.Text)));

  L := TListBox.Create(F);
  L.Parent := F;
  L.Left := 0; L.Top := 0; L.Width := 120; L.Height := 120; { a list box has no SetBounds }
  L.Items.Add('red');
  L.Items.Add('green');
  L.Items.Add('blue');
  Add(L.ItemByIndex(0).Text + ' ' + L.ListItems[2].Text);
  if L.ItemByIndex(3) = nil then Add('no fourth');
  Black := TListBoxItem.Create(F);
  Black.Text := 'black';
  L.AddObject(Black);
  Add(IntToStr(L.Count) + ' ' + IntToStr(Black.Index));
  L.Exchange(L.ItemByIndex(0), Black);
  Add(L.Items.CommaText + ' ' + IntToStr(Black.Index));
  L.ItemIndex := 1;
  Sel := L.Selected;
  Add(Sel.Text);
  if L.DragChange(L.ItemByIndex(3), L.ItemByIndex(0)) then Add(L.Items.CommaText);
  L.SelectRange(L.ItemByIndex(2), L.ItemByIndex(3));
  Sel := L.ItemByPoint(5, 2);
  if Sel <> nil then Add('at top ' + Sel.Text);
  Black.Text := 'BLACK';
  Add(L.Items.CommaText);
  L.RemoveObject(Black);
  Add(IntToStr(L.Count) + ' ' + Black.Text);
  L.InsertObject(0, Black);
  Add(L.Items.CommaText);

  K := TComboBox.Create(F);
  K.Items.Add('a');
  K.Items.Add('b');
  K.ItemIndex := 1;
  Add(K.Selected.Text + ' ' + K.ListItems[0].Text);

  Bmp := TBitmap.Create(100, 50);
  R := TtlRectF.Create;
  R.Right := 100;
  R.Bottom := 50;
  B.PaintTo(Bmp.Canvas, R, nil);

  St := TMemoryStream.Create;
  St.LoadFromFile(FontFile);
  if Bmp.Canvas.LoadFontFromStream(St) then Add('font') else Add('no font');
  St.Clear;
  St.Write('not a font', 10);
  St.Position := 0;
  if Bmp.Canvas.LoadFontFromStream(St) then Add('font') else Add('no font');

  Info := TLineMetricInfo.Create;
  Bmp.Canvas.Font.Size := 12;
  Bmp.Canvas.MeasureLines(Info, R, 'first' + #10 + 'second line', False, 0, 1, 1);
  Add(IntToStr(Info.Count) + ' ' + Info.Lines[1]);
  Narrow := TtlRectF.Create;
  Narrow.Right := 1;
  Narrow.Bottom := 100;
  Bmp.Canvas.MeasureLines(Info, Narrow, 'ab', True, 0, 1, 1);
  Add(IntToStr(Info.Count));

  Lb.Hint := 'tip';
  Dup := TPanel(P.Clone(F));
  Found := TList.Create;
  Dup.AddObjectsToList(Found);
  Add(IntToStr(Round(Dup.Height)) + ' ' + IntToStr(Dup.Align) + ' ' + IntToStr(Found.Count));
  Twin := TLabel(Lb.Clone(F));
  Add(Twin.Text + ' ' + Twin.Hint + ' ' + Twin.Font.Family + ' ' + IntToStr(Twin.Cursor));

  B.AnimateFloatWait('Width', 150, 0.1, atInOut, itQuadratic);
  B.AnimateFloat('Height', 30, 0, atIn, itLinear);
  Add(IntToStr(Round(B.Width)) + ' ' + IntToStr(Round(B.Height)));
  try
    Lb.StartTriggerAnimation(Lb, 'IsMouseOver=true');
  except
    Add(ExceptionMessage);
  end;

  F.Hide;
  F.Hide;
end.
