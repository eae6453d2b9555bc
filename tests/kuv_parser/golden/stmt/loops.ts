for (let i = 0, j = 1; i < j; i++) {}
for (const [k, v] of map) continue;
for await (const x of xs) {}
for (key in obj) break;
for (;;) {}
while (a) a--;
do b(); while (c)
