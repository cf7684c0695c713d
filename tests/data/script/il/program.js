import "unit1.js";
var i, j = 0, a[3], s = "a\nb\x41";
function Show(&x, y) {
  x = 1;
}
function Twice(v) {
  return v * 2;
}
i = -1 + 2 - 3 * 4 / 5 div 6 % 7 && 8 << 1 >> 1 || 9 ^ 10;
if ((i >= 1) && (i != 2) || (i <= 3) || !(i > 4) || (i < 5) || (i == 6)) Show(i, "a"); else j = 0;
if (i in [1, 3..5]) {}
if (Sender is TObject) break;
switch (i) { case 1, 2: j = 1; case 3: { j = 2; } default: j = 3; }
do i++; while (i < 10);
while (i > 0) i--
for (var k = 0; k < 10; k += 1) continue;
for (; i < 3; ) {}
try { Twice(0x1F); } finally { i = 0; }
try { i = 1; } except { i = 2; }
with (Memo1) Text = <Customers."Name">;
o = new TObject();
p = &Show;
i -= 1; i *= 2; i /= 2;
delete o;
return;
