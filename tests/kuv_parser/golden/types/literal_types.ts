let l: -1 | "a" | `p${T}` | 2n | true;
