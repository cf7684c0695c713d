var
  Doc, Back: TtlXMLDocument;
  M: TMemoryStream;
  Item, Kid: TtlXMLItem;
  rootname, attr, names, parentname, found, data: String;
  itemcount: Integer;
begin
  Doc := TtlXMLDocument.Create;
  Doc.Root.Name := 'report';
  Item := Doc.Root.Add;
  Item.Name := 'page';
  Item.Prop['title'] := 'A <b> & "c"';
  Kid := TtlXMLItem.Create;
  Kid.Name := 'band';
  Kid.Data := 42;
  Doc.Root.InsertItem(0, Kid);
  Doc.Root.FindItem('footer');

  M := TMemoryStream.Create;
  Doc.SaveToStream(M);
  M.Position := 0;
  Back := TtlXMLDocument.Create;
  Back.LoadFromStream(M);

  rootname := Back.Root.Name;
  itemcount := Back.Root.Count;
  names := Back.Root[0].Name + ',' + Back.Root[1].Name + ',' + Back.Root[2].Name;
  attr := Back.Root.FindItem('PAGE').Prop['title'];
  parentname := Back.Root[1].Parent.Name + '/' + Back.Root[1].Root.Name;
  found := IntToStr(Back.Root.Find('FOOTER')) + IntToStr(Back.Root.Find('none'));
  data := IntToStr(Kid.Data);
  M.Free;
  Back.Free;
  Doc.Free;
end.
