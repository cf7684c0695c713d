// A script unit whose body sets one global to 1 and whose procedure sets it to 2.
int UnitVar;
void UnitProc()
{
  UnitVar = 2;
}
{
  UnitVar = 1;
}
