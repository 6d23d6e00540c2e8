import { text } from '../texts/page';

/** The product logo: a rounded square with a sky gradient and a white emblem, drawn inline. */
export function Logo({ size }: { size: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 1024 1024" aria-hidden="true" focusable="false">
      <defs>
        <linearGradient id="lh-logo-fill" x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stopColor="#0EA5E9" />
          <stop offset="1" stopColor="#0C4A6E" />
        </linearGradient>
      </defs>
      <rect x="100" y="100" width="824" height="824" rx="184" fill="url(#lh-logo-fill)" />
      <path
        d="M512 270 L600 450 L790 470 L645 590 L690 770 L512 670 L334 770 L379 590 L234 470 L424 450 Z"
        fill="#fff"
      />
    </svg>
  );
}

export function BrandMark({ size = 'base' }: { size?: 'hero' | 'base' }) {
  return (
    <span className={`brand ${size}`}>
      <Logo size={size === 'hero' ? 64 : 32} />
      <span className="brand-name">{text.productName}</span>
    </span>
  );
}
