function outer(): void {
  const a = () => {
    const b = function (): void {};
    if (ok) { let c = () => {}; }
  };
  for (;;) { const d = () => {}; }
  switch (k) { case 1: const e = () => {}; }
  try { const h = () => {}; } catch (err) {}
}
