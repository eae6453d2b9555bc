(a, b) => { 'use strict'; a }
