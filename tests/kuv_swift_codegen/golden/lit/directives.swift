"use strict";
"use strict";
