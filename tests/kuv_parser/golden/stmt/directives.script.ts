'use strict';
"use strict"
with (o) return;
