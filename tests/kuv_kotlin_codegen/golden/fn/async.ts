async function af(): Promise<number> { return 1; }
async function nest(): Promise<number> {
  function inner(): number { return 2; }
  return 1;
}
async function nest2(): Promise<number> {
  const q = async function (): Promise<number> { return 3; };
  return 1;
}
function plain(): number { return 4; }
