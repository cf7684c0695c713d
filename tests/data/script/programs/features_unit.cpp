// Included unit with a tripling function and a global its body sets to 100.
int UnitBase;

int Triple(int x)
{
  return x * 3;
}

{
  UnitBase = 100;
}
