const double = (x: number) => x * 2;
const load = async (url: string): Promise<string> => fetchText(url);
