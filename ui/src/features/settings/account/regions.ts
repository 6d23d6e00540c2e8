/** The store regions the price lookup knows, offered by their English names. */
export const STORE_REGIONS = [
  'AE',
  'AR',
  'AT',
  'AU',
  'BE',
  'BR',
  'CA',
  'CH',
  'CL',
  'CN',
  'CO',
  'CR',
  'CZ',
  'DE',
  'DK',
  'ES',
  'FI',
  'FR',
  'GB',
  'GR',
  'HK',
  'HU',
  'ID',
  'IE',
  'IL',
  'IN',
  'IT',
  'JP',
  'KR',
  'KW',
  'KZ',
  'MX',
  'MY',
  'NL',
  'NO',
  'NZ',
  'PE',
  'PH',
  'PL',
  'PT',
  'QA',
  'RO',
  'RU',
  'SA',
  'SE',
  'SG',
  'TH',
  'TR',
  'TW',
  'UA',
  'US',
  'UY',
  'VN',
  'ZA',
] as const;

export interface RegionOption {
  value: string;
  label: string;
}

function englishName(names: Intl.DisplayNames | null, code: string): string {
  try {
    return names?.of(code) ?? code;
  } catch {
    return code;
  }
}

/** "Automatic" (the empty value) first, then the regions sorted by their English names with one collator. */
export function regionOptions(automaticLabel: string): RegionOption[] {
  let names: Intl.DisplayNames | null = null;
  try {
    names = new Intl.DisplayNames(['en'], { type: 'region' });
  } catch {
    names = null;
  }
  const collator = new Intl.Collator('en');
  const regions = STORE_REGIONS.map((code) => ({ value: code, label: englishName(names, code) }));
  regions.sort((a, b) => collator.compare(a.label, b.label));
  return [{ value: '', label: automaticLabel }, ...regions];
}
