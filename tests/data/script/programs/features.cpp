/*
 * Script body that runs each language feature once and leaves its result in a global: recursion,
 * loops, multi-value cases, exceptions, arrays, default arguments and an included unit.
 */
#include "features_unit.cpp"

int fact, total, down, w, r, sq, dp, tr, i;
string kind, msg, ch, built;
int a[5];

int Factorial(int n)
{
  if (n <= 1) return 1;
  return n * Factorial(n - 1);
}

string Classify(int n)
{
  switch (n)
  {
    case 1: return "one";
    case 2, 3: return "few";
    default: return "many";
  }
}

int AddTo(int x, int y = 10)
{
  return x + y;
}

{
  fact = Factorial(10);
  total = 0;
  for (i = 1; i <= 10; i++) total += i;
  down = 0;
  for (i = 10; i >= 8; i--) down += i;
  w = 0;
  while (w < 7) w++;
  r = 0;
  // The test follows the step, so r climbs 2, 4, 6, 8 and stops at 10.
  do r += 2; while (r < 9);
  kind = Classify(1) + "," + Classify(3) + "," + Classify(9);
  try
  {
    RaiseException("boom");
  }
  except
  {
    msg = ExceptionMessage;
  }
  for (i = 0; i < 5; i++) a[i] = i * i;
  sq = 0;
  for (i = 0; i < 5; i++) sq += a[i];
  built = "hello";
  ch = built[2] + built[5];
  dp = AddTo(5) + AddTo(1, 2);
  // 21 + 100 = 121, provided the unit's body has already set UnitBase.
  tr = Triple(7) + UnitBase;
}
