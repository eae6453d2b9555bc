export default async function start(): Promise<void> {}
export = start;
