call(async function (): Promise<number> { return 1; });
call({ m(): void {} });
