var UnitBase;

function Triple(x) {
  return x * 3;
}

UnitBase = 100;
