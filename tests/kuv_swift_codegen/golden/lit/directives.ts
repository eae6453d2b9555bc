"use strict";
"use\x20strict";
