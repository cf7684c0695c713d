// Köln €
{
  int x = 1;	// tab
}