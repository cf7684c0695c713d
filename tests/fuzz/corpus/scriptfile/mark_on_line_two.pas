
﻿绿�er
