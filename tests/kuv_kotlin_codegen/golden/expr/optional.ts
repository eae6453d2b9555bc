f?.(x);
a?.b;
a?.[i];
a?.b.c?.(d, e);
x!;
x as const;
